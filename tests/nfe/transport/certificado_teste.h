// Test certificates made on the spot with OpenSSL: an RSA key signed by a
// test authority, with the company's CNPJ in the common name ("NAME:CNPJ")
// or in the ICP-Brasil subject alternative name, packed as PKCS#12.
#pragma once

#include <string>

struct CertificadoTeste {
    std::string cnpj = "11222333000181";
    std::string razaoSocial = "PADARIA BOM SABOR LTDA";
    bool cnpjNoNomeAlternativo = false;  // else in the common name
    int diasValidade = 365;
    std::string senha = "senha-teste";
    bool pkcs12Antigo = false;  // RC2/3DES encryption, as older tools wrote
    bool semChave = false;      // a PKCS#12 holding only the certificate
};

struct Pkcs12Teste {
    std::string pkcs12;     // the PKCS#12 bytes
    std::string certPem;    // the certificate
    std::string caPem;      // the authority that signed it
    std::string serialHex;  // serial number, upper-case hexadecimal
};

Pkcs12Teste gerarCertificadoTeste(const CertificadoTeste& c = {});

// The same certificate for the whole test program (RSA keys take a moment).
const Pkcs12Teste& certificadoPadrao();
