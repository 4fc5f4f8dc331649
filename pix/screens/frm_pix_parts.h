// What the PIX form's source files share: the provider key and credential
// file controls by name, per provider.
#pragma once

#include <QString>

#include <string>

#include "pix/screens/frm_pix.h"
#include "pix/screens/pix_settings.h"

namespace zv::pix::form {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

// The provider key fields with their key-type list and mark, per provider.
struct KeyControls {
    int provider;
    // The names are looked up at run time with findChild, and AtualizarIndicadoresPix uses the
    // results without a null test. A row must therefore name existing widgets of the right class:
    // a line edit here, a combo box in types.
    const char* edit;
    // The list's index is set straight from IdentificarTipoChave, so its items must stand in the
    // order of that function's results.
    const char* types;
    const char* mark;
};
// AtualizarIndicadoresPix walks all rows, so a provider's key field gets its type and mark by
// having a row here.
constexpr KeyControls kKeyControls[] = {
    {kBancoDoBrasil, "edtBBChavePIX", "cbxBBTipoChave", "imgBBErroChavePIX"},
    {kItau, "edtItauChavePIX", "cbxItauTipoChave", "imgItauErroChavePIX"},
    {kSantander, "edSantanderChavePIX", "cbSantanderTipoChave", "imgSantanderErroChavePIX"},
    {kSicredi, "edSicrediChavePIX", "cbSicrediTipoChave", "imgSicrediErroChavePIX"},
    {kSicoob, "edSicoobChavePIX", "cbSicoobTipoChave", "imgSicoobErroChavePIX"},
    {kPagSeguro, "edPagSeguroChavePIX", "cbPagSeguroTipoChave", "imgPagSeguroErroChavePIX"},
    {kGerenciaNet, "edGerenciaNetChavePIX", "cbGerenciaNetTipoChave", "imgGerenciaNetErroChavePIX"},
    {kBradesco, "edBradescoChavePIX", "cbBradescoTipoChave", "imgBradescoErroChavePIX"},
};

// Key, certificate and PFX files with the label that tells their state.
struct FileControls {
    int provider;
    const char* edit;
    // The label holds the check's result as text. "OK" turns it green, and exigirChaveItau
    // compares the same text to decide whether the key can be used.
    const char* status;
    CredentialFile kind;
    // With nullptr, conferirArquivosProvedor hands an empty password to the check.
    const char* password;  // the PFX password edit, or nullptr
    const char* button;    // the file button
};
// A provider may have several rows, one per file: conferirArquivosProvedor goes through the whole
// table and skips the rows of other providers. Sicoob, for instance, has one row for the private
// key and one for the certificate.
constexpr FileControls kFileControls[] = {
    {kBancoDoBrasil, "edBBArqPFX", "lbBBErroPFX", CredentialFile::Pfx, "edBBSenhaPFX", "sbBBArqPFX"},
    {kBancoDoBrasil, "edBBArqChavePrivada", "lbBBErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbBBArqChavePrivada"},
    {kBancoDoBrasil, "edBBArqCertificado", "lbBBErroCertificado", CredentialFile::Certificate, nullptr,
     "sbBBArqCertificado"},
    {kItau, "edtItauArqChavePrivada", "lbItauErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbItauAcharArqChavePrivada"},
    {kItau, "edtItauArqCertificado", "lbItauErroCertificado", CredentialFile::Certificate, nullptr,
     "sbItauAcharArqCertificado"},
    {kSantander, "edSantanderArqCertificadoPFX", "lbSantanderErroCertificadoPFX", CredentialFile::Pfx,
     "edSantanderSenhaCertificadoPFX", "sbSantanderAcharCertificadoPFX"},
    {kSicredi, "edSicrediArqChavePrivada", "lbSicrediErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbSicrediAcharArqChavePrivada"},
    {kSicredi, "edSicrediArqCertificado", "lbSicrediErroCertificado", CredentialFile::Certificate, nullptr,
     "sbSicrediAcharArqCertificado"},
    {kSicoob, "edSicoobArqChavePrivada", "lbSicoobErroChavePrivada", CredentialFile::PrivateKey, nullptr,
     "sbSicoobAcharArqChavePrivada"},
    {kSicoob, "edSicoobArqCertificado", "lbSicoobErroCertificado", CredentialFile::Certificate, nullptr,
     "sbSicoobAcharArqCertificado"},
    {kPagSeguro, "edPagSeguroArqChavePrivada", "lbPagSeguroErroChavePrivada", CredentialFile::PrivateKey,
     nullptr, "sbPagSeguroAcharArqChavePrivada"},
    {kPagSeguro, "edPagSeguroArqCertificado", "lbPagSeguroErroCertificado", CredentialFile::Certificate,
     nullptr, "sbPagSeguroAcharArqCertificado"},
    {kGerenciaNet, "edGerenciaNetArqPFX", "lbGerenciaNetErroPFX", CredentialFile::Pfx, nullptr,
     "sbGerenciaNetAcharArqPFX"},
    {kBradesco, "edBradescoArqPFX", "lbBradescoErroPFX", CredentialFile::Pfx, "edBradescoSenhaPFX",
     "sbBradescoAcharArqPFX"},
};

}  // namespace zv::pix::form
