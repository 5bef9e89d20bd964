// The outcome of an operation that can fail: a value, or the reason there is none. The reason is
// worded for the status line or a log. `Status` is the outcome of an operation without a value.
//     if (auto bytes = read_file(path, cap)) use(*bytes); else report(bytes.reason());
//     if (const Status written = write_file(path, bytes); !written) return written.failure();
// Every operation of the program that can fail answers this way: a success converts to true.
#pragma once

#include <exception>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace pelmora {

// Why an operation failed, and which of the failures a caller tells apart it was (for one that
// must be told apart, such as a name already taken; otherwise none).
struct Failure {
    std::string reason;
    std::errc code{};
};

inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }
inline Failure failure(std::errc code, std::string reason) { return Failure{std::move(reason), code}; }

template <typename T>
class Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure f) : v_(std::in_place_index<1>, std::move(f)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    // Empty for a success.
    const std::string& reason() const {
        static const std::string none;
        return ok() ? none : std::get<1>(v_).reason;
    }
    // The failure, to hand on to the caller's own result; only for a failed result.
    const Failure& failure() const { return std::get<1>(v_); }

private:
    std::variant<T, Failure> v_;
};

class Status {
public:
    Status() = default;  // success
    Status(Failure f) : failure_(std::move(f)) {}

    bool ok() const { return !failure_; }
    explicit operator bool() const { return ok(); }
    // Empty for a success.
    const std::string& reason() const {
        static const std::string none;
        return failure_ ? failure_->reason : none;
    }
    // The failure, to hand on to the caller's own result; only for a failed status.
    const Failure& failure() const { return *failure_; }
    // Which failure it was; none (std::errc{}) for a success or a failure not told apart.
    std::errc code() const { return failure_ ? failure_->code : std::errc{}; }

private:
    std::optional<Failure> failure_;
};

// Runs `work`, which answers a Result or a Status; a failed allocation or any other exception it
// throws becomes a failure of its text.
template <typename Work>
auto catching_failures(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return failure("out of memory");
    } catch (const std::exception& e) {
        return failure(e.what());
    }
}

}  // namespace pelmora
