/*
 * Makes keys and X.509 certificates in memory with OpenSSL and assembles the fixed set that the
 * TLS tests share. issue_certificate fills in and signs one certificate, and make_test_pki calls
 * it from each root downwards, because a child needs its issuer's key and certificate. test_pki
 * keeps the finished set for the rest of the program.
 */
#include "net/test_pki.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

namespace rararodar::test {
namespace {

// The context names issuer and subject because values such as "hash" and "keyid:always" are
// computed from those certificates. X509_add_ext stores a copy, so the extension made here must
// still be freed.
void add_extension(X509* certificate, X509* issuer, int id, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value.c_str());
  if (extension == nullptr) throw std::runtime_error("bad extension " + value);
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

// Order matters: the names and public key go in before the extensions that depend on them, and the
// signature comes last because it covers everything else.
Issued issue_certificate(const CertificateRequest& request, const Issued* issuer) {
  static std::atomic<long> serial{1};
  Issued made;
  made.key.reset(EVP_EC_gen("P-256"));
  made.certificate.reset(X509_new());
  if (!made.key || !made.certificate) throw std::runtime_error("key or certificate allocation failed");
  X509* certificate = made.certificate.get();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
  X509_gmtime_adj(X509_getm_notBefore(certificate), request.valid_from_seconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate), request.valid_until_seconds);
  X509_set_pubkey(certificate, made.key.get());
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(request.common_name.c_str()), -1, -1, 0);
  X509* issuer_certificate = issuer ? issuer->certificate.get() : certificate;
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer_certificate));

  if (request.authority) {
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(certificate, issuer_certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(certificate, issuer_certificate, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(certificate, issuer_certificate, NID_ext_key_usage, "serverAuth");
    std::string names;
    for (const auto& dns : request.dns_names) names += (names.empty() ? "" : ",") + ("DNS:" + dns);
    for (const auto& ip : request.ip_addresses) names += (names.empty() ? "" : ",") + ("IP:" + ip);
    if (!names.empty()) add_extension(certificate, issuer_certificate, NID_subject_alt_name, names);
  }
  add_extension(certificate, issuer_certificate, NID_subject_key_identifier, "hash");
  // The authority identifier is copied from the issuer's subject key identifier, so each
  // certificate is given one above.
  if (issuer) add_extension(certificate, issuer_certificate, NID_authority_key_identifier, "keyid:always");
  EVP_PKEY* signing_key = issuer ? issuer->key.get() : made.key.get();
  if (X509_sign(certificate, signing_key, EVP_sha256()) == 0) throw std::runtime_error("signing failed");
  return made;
}

std::string to_pem(X509* certificate) {
  BIO* out = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(out, certificate);
  // This will point into memory owned by the BIO, so the text is copied before BIO_free.
  char* data = nullptr;
  long length = BIO_get_mem_data(out, &data);
  std::string pem(data, static_cast<size_t>(length));
  BIO_free(out);
  return pem;
}

std::string to_der(X509* certificate) {
  // A null output only measures. The second call advances the pointer it is given, hence the
  // separate `out`.
  int length = i2d_X509(certificate, nullptr);
  std::string der(static_cast<size_t>(length), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_X509(certificate, &out);
  return der;
}

}  // namespace rararodar::test

#include "net/tls_fixtures.h"

namespace rararodar::test {
namespace {

CertificateRequest server_request(std::vector<std::string> dns, long from = -3600, long until = 86400) {
  CertificateRequest request;
  request.common_name = dns.empty() ? "server" : dns.front();
  request.dns_names = std::move(dns);
  request.ip_addresses = {"127.0.0.1"};
  request.valid_from_seconds = from;
  request.valid_until_seconds = until;
  return request;
}

// Offsets are seconds from now: -7200 to -3600 ended an hour ago, and 3600 to 7200 starts in an
// hour.
TestPki make_test_pki() {
  TestPki pki;
  pki.root = issue_certificate({.common_name = "Test Root", .authority = true}, nullptr);
  pki.intermediate = issue_certificate({.common_name = "Test Intermediate", .authority = true}, &pki.root);
  pki.server = issue_certificate(server_request({kServerHost}), &pki.intermediate);
  pki.wrong_host = issue_certificate(server_request({"elsewhere.test"}), &pki.intermediate);
  pki.expired = issue_certificate(server_request({kServerHost}, -7200, -3600), &pki.intermediate);
  pki.not_yet_valid = issue_certificate(server_request({kServerHost}, 3600, 7200), &pki.intermediate);
  pki.other_root = issue_certificate({.common_name = "Other Root", .authority = true}, nullptr);
  pki.untrusted = issue_certificate(server_request({kServerHost}), &pki.other_root);
  return pki;
}

}  // namespace

// Only the root is an anchor, so a server must send the intermediate itself.
std::shared_ptr<const TrustAnchors> TestPki::anchors() const { return TrustAnchors::from_pem(to_pem(root.certificate.get())); }

const TestPki& test_pki() {
  static const TestPki pki = make_test_pki();
  return pki;
}

}  // namespace rararodar::test
