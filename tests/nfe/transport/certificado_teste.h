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

// The certificate of a TLS server on loopback: "127.0.0.1" and "localhost"
// in its subject alternative name, signed by an authority of its own.
struct ServidorTlsTeste {
    std::string chavePem;  // the server's private key
    std::string certPem;   // the server's certificate
    std::string caPem;     // the authority that signed it
};

// nomes: the subject alternative names, OpenSSL's notation.
ServidorTlsTeste gerarCertificadoServidor(const std::string& nomes = "IP:127.0.0.1,DNS:localhost");

// The same server certificate for the whole test program.
const ServidorTlsTeste& servidorPadrao();
