// The outcome of an operation that can fail: a value, or the reason there is none. The reason is
// worded for the status line or a log. `Status` is the outcome of an operation without a value.
//     if (auto bytes = read_file(path, cap)) use(*bytes); else report(bytes.reason());
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace pelmora {

// Why an operation failed.
struct Failure {
    std::string reason;
};

inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }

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

private:
    std::optional<Failure> failure_;
};

}  // namespace pelmora
