#pragma once
#include <QString>
#include <stdexcept>

// An error that ends a command and is shown by the general error report.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
