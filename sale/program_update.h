// "Atualizar sistema": the program file replaced by the newer one that the
// publisher puts at the installation's update address, downloaded over HTTPS
// (the server's certificate verified) and verified before anything in the
// program folder changes. The previous program file stays beside the new one
// as "DezidARA.exe" (one generation only); the operator opens the program
// again to run the new one.
//
// The installation's settings, in "Atualizacao.ini" of the station folder,
// section [Atualizacao]; nothing is built in:
//
//   Endereco=https://downloads.example.com.br/zovar/zovar
//       the new program file (HTTPS only)
//   ChavePublica=atualizacao.pem
//       the publisher's public key (PEM, RSA, EC or Ed25519; a path relative
//       to the station folder), required: the file must carry the
//       publisher's detached signature over its bytes (SHA-256; raw
//       signature bytes as written by "openssl dgst -sha256 -sign"),
//       published at
//   Assinatura=https://...           (default: Endereco + ".sig")
//   SomenteResumo=Sim
//   Resumo=https://.../zovar.sha256
//       only where a publisher signs nothing: without ChavePublica the
//       SHA-256 digest published there (its first 64 hexadecimal digits, as
//       sha256sum writes them) must match the file; the status window warns
//       that nobody's signature vouches for it
//   AutoridadesTLS=ac.pem
//       optional: the authorities (PEM) trusted for the server; the system's
//       store otherwise
//   TempoLimite=60
//       seconds without a byte before a download is given up (5 to 600)
//   TamanhoMaximo=256
//       megabytes the program file may have (1 to 4096); a larger answer
//       is given up. The whole download ends within 30 minutes; the
//       signature and the digest are small files (64 KiB at most).
//
// Every program file carries its version (a line "ZovarVersao=1.4.2" among
// its bytes, put there by the build), covered by the signature: a file whose
// version is not newer than the running program's is refused, so an older
// file, even one the publisher signed, never takes the program's place.
//
// The steps (ProgramUpdate::run): download into a temporary file of the
// program folder; verify it (a file that fails is deleted); the running
// program's file linked (or copied) to "DezidARA.exe", replacing the one
// there; the new file renamed over the program file. A rename replaces the
// name in one step, so the program folder holds a whole, runnable program
// file at every moment; every failure leaves the program file byte for byte
// as it was, with its message.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "sale/update_readers.h"

namespace zv {

// "DezidARA.exe": the previous program file kept in the program folder.
QString previousProgramName();
// "Atualizacao.ini"
QString updateSettingsFile();

struct UpdateSettings {
    QString address;           // Endereco
    QString publicKeyFile;     // ChavePublica, a full path; empty: the digest
    QString signatureAddress;  // Assinatura
    QString digestAddress;     // Resumo
    QString caFile;            // AutoridadesTLS, a full path; empty: the system's store
    bool digestOnly = false;   // SomenteResumo
    int stallSeconds = 60;     // TempoLimite
    int maxMegabytes = 256;    // TamanhoMaximo

    // The settings of the station folder's file (missing keys stay empty).
    static UpdateSettings read();
    // What keeps an update from running, in Portuguese; empty when none.
    QString problem() const;
};

struct UpdateResult {
    bool updated = false;
    QString message;  // the failure to show; empty after an update
};

class ProgramUpdate {
public:
    // `programFile`: the running program's file (its folder is the program folder).
    ProgramUpdate(UpdateSettings settings, QString programFile);

    // Each step's status line (the status window shows it).
    std::function<void(const QString&)> status;
    // The running program's version; an update must be newer.
    QString runningVersion;

    UpdateResult run();

private:
    // The body of an HTTPS GET; false with `error` set when none came whole.
    // `maxBytes` bounds the body, `deadlineMs` the whole call.
    bool download(const QString& address, QByteArray& body, QString& error, std::size_t maxBytes,
                  int deadlineMs) const;
    QString verify(const QByteArray& file) const;  // the failure; empty when it passed
    QString newerVersion(const QByteArray& file) const;  // the same, for the file's version
    QString replace(const QString& downloaded) const;

    UpdateSettings settings_;
    QString program_;
};

// The status line of an update checked by the digest alone.
QString digestOnlyWarning();

// This program's version ("1.4.2"), as its file carries it.
QString programVersion();

// Verification of `data` by a detached signature with a PEM public key
// (SHA-256; pure for Ed25519). False for a key that cannot be read.
bool signatureMatches(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKeyPem);
// The SHA-256 of `data` in lower-case hexadecimal.
QString sha256Hex(const QByteArray& data);

}  // namespace zv
