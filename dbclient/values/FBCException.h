// Base of every exception the database interface throws.
#pragma once

#include <exception>

namespace FBC {

// Callers catch this (or std::exception); `what` and `Text` give the whole formatted text,
// `Context` the failed operation as "Class::Operation".
class Exception : public std::exception
{
public:
    ~Exception() override = default;
    const char* what() const noexcept override = 0;
    virtual const char* Context() const noexcept = 0;
    virtual const char* Text() const noexcept = 0;
};

}
