// Build-time tool: collects every non-ASCII character that stands inside a string literal of
// the given source files and writes them as a sorted C++ initializer list. The program bakes
// these characters into its font atlas at start, so every fixed text renders from the first
// frame without a rebuild.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "base/utf8.h"

namespace {

void add_utf8(const std::string& s, std::set<char32_t>& out) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = pelmora::next_utf8(s, i);
        if (c && *c >= 0x80) out.insert(*c);
    }
}

// Walks C++ source text, handing the body of every string literal to `add_utf8`.
void scan(const std::string& text, std::set<char32_t>& out) {
    enum { Code, LineComment, BlockComment, String, Char } st = Code;
    std::string lit;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char n = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (st) {
            case Code:
                if (c == '/' && n == '/') { st = LineComment; ++i; }
                else if (c == '/' && n == '*') { st = BlockComment; ++i; }
                else if (c == '"') { st = String; lit.clear(); }
                else if (c == '\'') { st = Char; }
                break;
            case LineComment:
                if (c == '\n') st = Code;
                break;
            case BlockComment:
                if (c == '*' && n == '/') { st = Code; ++i; }
                break;
            case String:
                if (c == '\\') { lit.push_back(c); if (n) lit.push_back(n); ++i; }
                else if (c == '"') { add_utf8(lit, out); st = Code; }
                else if (c == '\n') { st = Code; }
                else lit.push_back(c);
                break;
            case Char:
                if (c == '\\') ++i;
                else if (c == '\'' || c == '\n') st = Code;
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: glyph_scan OUT.inc SOURCE...\n";
        return 2;
    }
    std::set<char32_t> glyphs;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        scan(text, glyphs);
    }
    std::string body;
    int col = 0;
    for (char32_t g : glyphs) {
        body += "0x" + [&] { char b[16]; std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(g)); return std::string(b); }() + ",";
        body += (++col % 12 == 0) ? "\n" : " ";
    }
    const std::string out_path = argv[1];
    std::ifstream old(out_path, std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    const std::string content = "// Generated at build time: the non-ASCII characters of the program's fixed texts.\n" + body + "\n";
    if (previous != content) {
        std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    return 0;
}
