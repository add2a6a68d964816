#pragma once

// A value that is held apart on the heap, for a member that few records have and that would make every one
// of them larger: it is copied with its owner like a plain member, and empty until it is first set.

#include <memory>

namespace utils {

template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : value(other.value ? std::make_unique<T>(*other.value) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value = other.value ? std::make_unique<T>(*other.value) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    Boxed& operator=(T other) {
        value = std::make_unique<T>(std::move(other));
        return *this;
    }
    ~Boxed() = default;

    explicit operator bool() const { return value != nullptr; }
    const T* operator->() const { return value.get(); }
    T* operator->() { return value.get(); }
    const T& operator*() const { return *value; }
    T& operator*() { return *value; }

    // The value, made first where there is none.
    T& make() {
        if (!value) value = std::make_unique<T>();
        return *value;
    }
    void reset() { value.reset(); }

private:
    std::unique_ptr<T> value;
};

} // namespace utils
