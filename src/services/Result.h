#pragma once

#include <QString>

#include <utility>

namespace vbfleet {

// Outcome of a synchronous operation that can fail with a message for the user.
class Result {
public:
    static Result ok() { return Result(); }
    static Result failure(QString message) { return Result(std::move(message)); }

    bool isOk() const { return m_failed == false; }
    explicit operator bool() const { return isOk(); }
    const QString &message() const { return m_message; }

private:
    Result() = default;
    explicit Result(QString message)
        : m_failed(true)
        , m_message(std::move(message))
    {
    }

    bool m_failed = false;
    QString m_message;
};

} // namespace vbfleet
