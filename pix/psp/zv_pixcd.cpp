/*
 * Checks and stores the receiver's data, ties one provider to the component, writes the log and
 * builds BR Code payloads. Receiver values are normalised when they are set, so the QR code
 * methods only test for missing ones before copying them into a fresh QR object. The link to the
 * provider is a pair of raw pointers, one at each end, and the binding, removal and destruction
 * code must keep both ends in agreement. Failures in QR code generation are logged before they are
 * raised.
 */
#include "pix/psp/zv_pixcd.h"

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "pix/pix_brcode.h"
#include "platform/core/station_folder.h"
#include "platform/core/text_utils.h"
#include "platform/core/validators.h"

namespace zv {

namespace {

// Trimmed, the first n characters, reduced to printable ASCII.
std::string textoRecebedor(std::string_view value, int n) {
    // The cut counts UTF-8 characters and comes before the accents are removed, so an accented
    // letter of two bytes counts as one and is not split.
    return str::RemoveAccents(str::Utf8Copy(str::Trim(value), 1, n));
}

}  // namespace

// ---- TZvPixRecebedor ----------------------------------------------------

void TZvPixRecebedor::SetNome(std::string_view value) {
    if (value != fNome) fNome = textoRecebedor(value, 25);
}

void TZvPixRecebedor::SetCidade(std::string_view value) {
    if (value != fCidade) fCidade = textoRecebedor(value, 15);
}

// A blank value clears the field without validation. An invalid one raises before the assignment,
// so the earlier UF survives.
void TZvPixRecebedor::SetUF(std::string_view value) {
    if (value == fUF) return;
    const std::string uf = str::Trim(value);
    if (!uf.empty()) {
        const std::string erro = TZvValidador::ValidarUF(uf);
        if (!erro.empty()) throw EZvPixException(erro);
    }
    fUF = uf;
}

void TZvPixRecebedor::SetCEP(std::string_view value) {
    // For example, "01310-100" is stored as "01310100".
    if (value != fCEP) fCEP = str::OnlyNumber(value);
}

void TZvPixRecebedor::SetCodCategoriaComerciante(int value) {
    if (value == fCodCategoriaComerciante) return;
    // 0 means no code and passes; 99 and 10000 raise and leave the stored code as it was.
    if (value != 0 && (value < 100 || value > 9999)) throw EZvPixException("MCC fora da Faixa, 0100-9999");
    fCodCategoriaComerciante = value;
}

void TZvPixRecebedor::Clear() {
    fNome.clear();
    fCidade.clear();
    fCEP.clear();
    fCodCategoriaComerciante = 0;
}

void TZvPixRecebedor::Assign(const TZvPixRecebedor& source) {
    fNome = source.fNome;
    fCidade = source.fCidade;
    fCEP = source.fCEP;
    fCodCategoriaComerciante = source.fCodCategoriaComerciante;
}

// ---- TZvHttpProxy -------------------------------------------------------

void TZvHttpProxy::Clear() {
    Host.clear();
    Port.clear();
    User.clear();
    fPass.Clear();
}

void TZvHttpProxy::Assign(const TZvHttpProxy& source) {
    Host = source.Host;
    Port = source.Port;
    User = source.User;
    // The scrambled holder is copied as an object, without going through Pass().
    fPass = source.fPass;
}

// ---- TZvPixCD -----------------------------------------------------------

TZvPixCD::TZvPixCD(TZvComponent* AOwner) : TZvComponent(AOwner) {}

// Clears the provider's back pointer directly, since it would otherwise point to a destroyed
// component.
TZvPixCD::~TZvPixCD() {
    // The provider lives on, unbound.
    if (fPSP) fPSP->fPixCD = nullptr;
}

void TZvPixCD::RegistrarLog(const std::string& ALinha) {
    bool tratado = false;
    // The handler runs before the lock is taken, so it may itself log without blocking on the
    // mutex.
    if (QuandoGravarLog) QuandoGravarLog(ALinha, tratado);
    if (tratado || fArqLOG.empty()) return;
    std::filesystem::path arquivo(fArqLOG);
    if (!arquivo.has_parent_path()) arquivo = std::filesystem::path(stationFolder()) / arquivo;
    const std::string linha = FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Now()) + " - " + ALinha + "\n";
    // One mutex serves every instance in the process. It covers the size test, the rename and the
    // append, so two threads can't both rotate the file or mix their lines.
    static std::mutex escrita;
    const std::lock_guard<std::mutex> lock(escrita);
    // The log carries requests and answers of the provider: only the station's
    // user reads it, and it never grows past kMaxBytesLog (the previous one is
    // kept as "<name>.1").
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(arquivo, ec);
    // A missing file sets ec and skips the rotation. With the limit at 2097152 bytes, a file of
    // 2097100 and a line of 60 give 2097160, so the file is renamed first, replacing an older
    // ".1".
    if (!ec && tamanho + linha.size() > kMaxBytesLog) {
        std::filesystem::path anterior = arquivo;
        anterior += ".1";
        std::filesystem::rename(arquivo, anterior, ec);
    }
    // O_NOFOLLOW makes the open fail when the log name is a symbolic link.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;  // the line is lost
    // The mode given to open only counts when the file is created, so an existing file is
    // tightened here. If that fails, nothing is written.
    if (::fchmod(fd, 0600) == 0) {
        const char* p = linha.data();
        std::size_t falta = linha.size();
        while (falta > 0) {
            // write may accept only part of the line, so the loop advances by what was taken. An
            // interrupted call is retried; another error drops the rest.
            const ssize_t n = ::write(fd, p, falta);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            p += n;
            falta -= static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
}

void TZvPixCD::SetPSP(TZvPSP* value) {
    if (value == fPSP) return;
    RegistrarLog(value ? "Atribuindo PSP: " + value->ClassName() + ", Nome: " + value->Name
                       : std::string("Atribuindo PSP: Nil"));
    TZvPSP* anterior = fPSP;
    // Emptied before the old provider is told, so a call from it back into SetPSP(nullptr) or
    // RemoverPSP returns at once.
    fPSP = nullptr;
    if (anterior && anterior->fPixCD == this) anterior->SetZvPixCD(nullptr);
    // Set before the provider is told, for the same reason: a nested SetPSP with this value finds
    // it already bound.
    fPSP = value;
    if (value && value->fPixCD != this) value->SetZvPixCD(this);
}

void TZvPixCD::RemoverPSP(TZvPSP* psp) {
    // A provider that is no longer the bound one must not undo the current binding.
    if (psp != fPSP) return;
    RegistrarLog("Removendo PSP: " + psp->ClassName() + ", Nome: " + psp->Name);
    fPSP = nullptr;
    psp->fPixCD = nullptr;
}

void TZvPixCD::RegistrarELevantar(const EZvPixException& e) {
    RegistrarLog(NomeDaClasseExcecao(e) + ": " + e.what());
    throw e;
}

std::string TZvPixCD::ConferirRecebedor() const {
    // Gathers one line per missing field; an empty result means the receiver can be used.
    std::string erros;
    if (fRecebedor.Nome().empty()) erros += "Nome do Recebedor não informado\n";
    if (fRecebedor.Cidade().empty()) erros += "Cidade do Recebedor não informada\n";
    return erros;
}

std::string TZvPixCD::GerarQRCodeEstatico(Currency Valor, const std::string& infoAdicional,
                                          const std::string& TxId) {
    if (!fPSP) RegistrarELevantar(EZvPixException("Componente ZvPSP não atribuido"));
    return GerarQRCodeEstatico(fPSP->ChavePIX(), Valor, infoAdicional, TxId);
}

std::string TZvPixCD::GerarQRCodeEstatico(const std::string& ChavePix, Currency Valor,
                                          const std::string& infoAdicional, const std::string& TxId) {
    RegistrarLog("GerarQRCodeEstatico( " + Valor.toPlainString() + ", " + ChavePix + ", " + infoAdicional +
                 ", " + TxId + " )");
    // Errors add up, so a missing city and an invalid key reach the caller in a single exception.
    std::string erros = ConferirRecebedor();
    if (ChavePix.empty()) erros += "Chave Pix não informada\n";
    if (IdentificarTipoChave(ChavePix) == tchNenhuma) erros += "Chave Pix inválida\n";
    if (!erros.empty()) RegistrarELevantar(EZvPixException(erros));
    TZvPIXQRCodeEstatico qr;
    qr.Clear();
    qr.setMerchantName(fRecebedor.Nome());
    qr.setMerchantCity(fRecebedor.Cidade());
    qr.setPostalCode(fRecebedor.CEP());
    qr.setPixKey(ChavePix);
    qr.setTransactionAmount(Valor);
    qr.setAdditionalInfo(infoAdicional);
    qr.setTxId(TxId);
    const std::string payload = qr.AsString();
    RegistrarLog("   " + payload);
    return payload;
}

std::string TZvPixCD::GerarQRCodeDinamico(const std::string& Location, const std::string& TxID,
                                          Currency Valor) {
    std::string linha = "GerarQRCodeDinamico( " + Location;
    if (!TxID.empty()) linha += ", " + TxID;
    if (Valor > Currency()) linha += ", " + Valor.toPlainString();
    RegistrarLog(linha + " )");
    const std::string erros = ConferirRecebedor();
    if (!erros.empty()) RegistrarELevantar(EZvPixException(erros));
    TZvPIXQRCodeDinamico qr;
    qr.Clear();
    qr.setMerchantName(fRecebedor.Nome());
    qr.setMerchantCity(fRecebedor.Cidade());
    qr.setPostalCode(fRecebedor.CEP());
    qr.setURL(Location);
    if (!TxID.empty()) qr.setTxId(TxID);
    // A zero amount is left out of the code, as is an empty TxID, whereas the static code is
    // always handed its amount.
    if (!Valor.isZero()) qr.setTransactionAmount(Valor);
    const std::string payload = qr.AsString();
    RegistrarLog("   " + payload);
    return payload;
}

}  // namespace zv
