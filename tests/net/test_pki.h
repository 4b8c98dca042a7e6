#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace rararodar::test {

// Keys and certificates made at run time for TLS tests: a root, an intermediate, and server certificates
// with the names and validity a test asks for.
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

struct Issued {
  KeyPtr key;
  CertificatePtr certificate;
};

struct CertificateRequest {
  std::string common_name;
  std::vector<std::string> dns_names;
  std::vector<std::string> ip_addresses;
  long valid_from_seconds = -3600;  // relative to now
  long valid_until_seconds = 86400;
  bool authority = false;
};

// Self-signed when `issuer` is null.
Issued issue_certificate(const CertificateRequest& request, const Issued* issuer);

std::string to_pem(X509* certificate);
std::string to_der(X509* certificate);

}  // namespace rararodar::test
