#pragma once

#include <string>

namespace KestrelTest {

// A fresh self-signed certificate naming "localhost" alone, with its private key, in PEM,
// for TLS peers in tests.
struct TestCertificate {
    std::string certificatePem;
    std::string keyPem;

    static TestCertificate Make();
};

} // namespace KestrelTest
