#pragma once
#include <QByteArray>
#include <memory>

struct evp_md_ctx_st;

// The SHA-256 of a stream of bytes, through libcrypto (which uses the processor's SHA
// instructions where it has them).
class Sha256 {
public:
    static constexpr int kSize = 32; // bytes of a digest

    Sha256();
    ~Sha256();
    Sha256(Sha256&& other) noexcept;
    Sha256& operator=(Sha256&& other) noexcept;

    void add(const char* data, qint64 n);
    void add(const QByteArray& data) { add(data.constData(), data.size()); }
    // The digest of what was added; the hash starts afresh.
    QByteArray digest();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> m_context;
};

// The digest of Data in one call.
QByteArray Sha256Of(const QByteArray& data);
