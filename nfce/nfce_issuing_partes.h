// What the issuing of a sale's NFC-e (nfce_issuing.cpp) shares between its
// files: the sale's and the number's records of a note, the station's
// series, the history, the cashier's word for a failure.
#pragma once

#include <QString>

#include <exception>
#include <functional>

#include "nfce/nfce_console.h"
#include "nfce/nfce_numbering.h"
#include "platform/db/dataset.h"

namespace zv::emissao_nfce {

// After a record that failed: the sale's dataset drops its edit and shows
// the sale as the database holds it.
void mostrarComoGravada(Dataset& venda);
QString textoDoErro(const std::exception& e);
// The series of the station's NFC-e (the main screen's "Serie.txt").
QString serieDaEstacao();
QString idEmpresa();
SerieNFCe serieNFCe();
// The tax text appended to an observation earlier.
QString semTextoDeTributos(const QString& observacao);
// The sale's receivables take the note's number.
void receber(qint64 codigo, int numero);
void historico(const QString& sentenca);
bool perguntarImpressao();
void avisarNumeroNaoGravado();
// The number's row of a note that went out; a row that cannot be written
// is told.
void registrarNumeroDaNota(int numero, const DestinoNumero& d);
// A part of a record that may be left out, in a savepoint of its own.
bool gravarSePossivel(const std::function<void()>& parte);
// A text of the authority's answer as the sale's column holds it.
QString naVenda(const char* coluna, const QString& texto);
QString semResposta(const ResultadoEnvio& r);
void gravarNotaNaVenda(Dataset& venda, const QString& status, int numero, const ResultadoEnvio& r);
void gravarContingenciaNaVenda(Dataset& venda, int numero, const QString& chave, const QString& xml,
                               const QString& arquivo);

}  // namespace zv::emissao_nfce
