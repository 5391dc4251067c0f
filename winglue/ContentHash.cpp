/*
 * Wraps a libcrypto digest context that is kept ready for input: the constructor starts it, and
 * taking a digest starts it again, so one object can hash several streams in turn.
 */
#include "winglue/ContentHash.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace {
void start(EVP_MD_CTX* context)
{
    if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}
} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    start(m_context.get());
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::add(const char* data, qint64 n)
{
    if (n > 0)
        (void)EVP_DigestUpdate(m_context.get(), data, size_t(n));
}

QByteArray Sha256::digest()
{
    QByteArray out(kSize, Qt::Uninitialized);
    unsigned int size = 0;
    (void)EVP_DigestFinal_ex(m_context.get(), reinterpret_cast<unsigned char*>(out.data()), &size);
    // A finalised context takes no more data until it is initialised again.
    start(m_context.get());
    return out;
}

QByteArray Sha256Of(const QByteArray& data)
{
    Sha256 hash;
    hash.add(data);
    return hash.digest();
}
