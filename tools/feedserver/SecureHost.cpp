#include "tools/feedserver/SecureHost.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace feedserver {
namespace {

constexpr const char* kHost = "127.0.0.1";

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertificateFree {
    void operator()(X509* x) const { X509_free(x); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

bool addAltName(X509* cert, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Subject and issuer are the same certificate, so the extension is built as for a self-signed
    // one.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, value);
    if (!extension) return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A day-long certificate for the loopback address, signed with its own key.
CertificatePtr selfSigned(EVP_PKEY* key) {
    CertificatePtr cert(X509_new());
    if (!cert) return nullptr;
    // The value 2 selects X.509 version 3, the version that carries extensions such as the subject
    // alternative name.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // An hour of slack before now lets a client whose clock lags a little still accept the
    // certificate; it ends a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(kHost), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    if (!addAltName(cert.get(), "IP:127.0.0.1")) return nullptr;
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) return nullptr;
    return cert;
}

}  // namespace

SecureHost::SecureHost(std::string path, std::string body, std::string contentType)
    : path_(std::move(path)), body_(std::move(body)), contentType_(std::move(contentType)) {}

SecureHost::~SecureHost() { stop(); }

bool SecureHost::start(std::string* error) {
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) return fail("cannot make a key");
    CertificatePtr cert = selfSigned(key.get());
    if (!cert) return fail("cannot make a certificate");
    // The server takes its own references to both.
    server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    if (!server_->is_valid()) return fail("cannot set up TLS");
    server_->Get(path_, [this](const httplib::Request&, httplib::Response& res) { res.set_content(body_, contentType_); });
    // The kernel picks the port, and port_ keeps it for url.
    port_ = server_->bind_to_any_port(kHost);
    if (port_ <= 0) return fail("cannot bind the https host");
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        loopEnded_ = true;
    });
    // stop() only reaches a server whose accept loop has begun.
    while (!server_->is_running() && !loopEnded_) std::this_thread::yield();
    return loopEnded_ ? fail("the https host stopped at once") : true;
}

void SecureHost::stop() {
    // Returns at once when start never launched the thread, so a second stop, or a stop after a
    // failed start, does nothing.
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

std::string SecureHost::url() const { return "https://" + std::string(kHost) + ":" + std::to_string(port_) + path_; }

}  // namespace feedserver
