#pragma once
// The error every database operation raises: the provider's text with passwords masked.

#include <QString>

#include <stdexcept>

namespace yuf {

class EyufDatabaseError : public std::runtime_error {
public:
    explicit EyufDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace yuf
