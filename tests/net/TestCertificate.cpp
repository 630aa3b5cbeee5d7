/*
 * Builds a P-256 key and a certificate signed with it, entirely in memory, and returns both as PEM
 * text. Owning pointers hold the OpenSSL objects, so they are freed even when Require ends the
 * work with an exception.
 */
#include "tests/net/TestCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace KestrelTest {

namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

std::string Drain(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
    // freed.
    long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

void Require(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("test certificate: ") + what);
    }
}

void AddExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    // X509_add_ext stores a copy, so the original is still freed here.
    Require(extension && X509_add_ext(certificate, extension.get(), -1), "extension");
}

} // namespace

TestCertificate TestCertificate::Make()
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Require(key != nullptr, "key");
    Owned<X509, X509_free> certificate(X509_new());
    // Versions count from 0, so 2 means X.509 version 3, the first with extensions.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Starts an hour back, so a slightly slow clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    AddExtension(certificate.get(), NID_subject_alt_name, "DNS:localhost");
    AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Comes last because the signature covers everything set above. Success returns the
    // signature's length, hence the comparison with 0.
    Require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    Owned<BIO, BIO_free_all> certificateText(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> keyText(BIO_new(BIO_s_mem()));
    Require(PEM_write_bio_X509(certificateText.get(), certificate.get()) == 1, "certificate PEM");
    Require(PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return {Drain(certificateText.get()), Drain(keyText.get())};
}

} // namespace KestrelTest
