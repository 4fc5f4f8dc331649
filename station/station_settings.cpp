/*
 * Keeps a station's settings as small files, one per setting, in the place stationPath gives. An
 * on/off option is on while its file exists, whereas a value is the text inside its file. Writes
 * go through one helper that turns a failure into StationFileError, and reads go to the disk on
 * each call, with nothing cached here. The tables further down tie control names to file names, so
 * a caller looks up the entry first and then passes its file name to the flag functions.
 */
#include "station/station_settings.h"

#include <QFile>

#include "platform/station.h"

namespace zv::station {

namespace {

constexpr char kRestart[] = "Você deve fechar o sistema e abrir novamente para que tenha efeito";
constexpr char kRestartShort[] = "Você deve fechar o sistema para que tenha efeito";

// writeStationFile reports failure by returning false and filling reason; throwing here means
// writeFlag and writeValue can't fail silently. The full path is worked out only for the message.
void writeFile(const QString& name, const QByteArray& content) {
    QString reason;
    if (!writeStationFile(name, content, &reason))
        throw StationFileError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path(name), reason).toStdString());
}

}  // namespace

QString path(const QString& name) { return stationPath(name); }

bool flag(const QString& name) { return QFile::exists(path(name)); }

void writeFlag(const QString& name) {
    // The content is never read; "Sim" tells a person the option is on.
    writeFile(name, QByteArrayLiteral("Sim\r\n"));
}

void removeFlag(const QString& name) {
    const QString p = path(name);
    if (QFile::exists(p)) QFile::remove(p);
}

void setFlag(const QString& name, bool on) {
    if (on)
        writeFlag(name);
    else
        removeFlag(name);
}

// An empty optional means the file could not be opened, while an empty file gives an empty string,
// so callers can tell the two apart. Trimming drops line ends: a file holding "LPT1\r\n" reads as
// "LPT1". Spaces around a text given to writeValue are therefore lost on reading back.
std::optional<QString> value(const QString& name) {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(f.readAll()).trimmed();
}

void writeValue(const QString& name, const QString& text) { writeFile(name, text.toUtf8()); }

// Control and file names often differ in spelling or extension (CHCorte is kept in CorteIn.tvk),
// so neither can be derived from the other. Renaming a file here makes stations that have the old
// one read the option as off.
const std::vector<FlagOption>& flagOptions() {
    using W = When;
    static const std::vector<FlagOption> options = {
        {"CH40", "CH40.tvk", W::Show},
        {"CHA4", "CHA4.tvk", W::Show},
        {"CHAdicionais", "CHAdicionais.tvk", W::Show},
        {"CHAgrupMesa", "CHAgrupMesa.tvk", W::Show},
        {"CHCorte", "CorteIn.tvk", W::Show},
        {"CHDividir", "CHDividir.txt", W::Show},
        {"CheckBox12", "PrintMob.tvk", W::Show},
        {"CheckBox13", "RetiraFoto.tvk", W::Creation},
        {"ChAtualizaAuto", "ChAtualizaAuto.txt", W::Use},
        {"CHPerguntaAtualiza", "CHPerguntaAtualiza.txt", W::Use},
        {"ChLetras", "ChLetras.txt", W::Show},
        {"CHMenor", "chmenor.tvk", W::Show},
        {"CHNaoImprimir", "CHNaoImprimir.tvk", W::Show},
        {"ChNeg", "NegTou.tvk", W::Creation},
        {"CHOld", "chold.tvk", W::Show},
        {"CHPerguntaNF", "CHPerguntaNF.tvk", W::Show},
        {"CheckBox2", "Estoque.tvk", W::Creation},
        {"CheckBox3", "Agrupar.tvk", W::Creation},
        {"CheckBox8", "VerMob.tvk", W::Show},
        {"CheckBox9", "SegDel.tvk", W::Show},
        {"CHEstMesa", "CHEstMesa.tvk", W::Show},
        {"CHForm", "CHForm.tvk", W::Show},
        {"CHImp", "ImpNF.tvk", W::Show},
        {"ChInt", "Inteiros.tvk", W::Show},
        {"ChPrimeira", "Prim.tvk", W::Show},
        {"CHLeitor", "CHLeitor.txt", W::Creation},
        {"CHPrint", "Pr.tvk", W::Creation},
        {"CHSemValor", "CHSemValor.tvk", W::Show},
        {"CHTaxa", "Taxa.tvk", W::Show},
        {"CHVend", "ChVend.txt", W::Show},
        {"ChSomaQtd", "SomaQtd.tvk", W::Show},
        {"CHImpSeg", "CHImpSeg.tvk", W::Show},
        {"ChImpSempre", "CHImpSempre.tvk", W::Show},
        {"ChRasc", "Rascunho.tvk", W::Show},
    };
    return options;
}

// The match is exact, including case: "CHMenor" is found, "chmenor" gives null. The pointer leads
// into the static table, so it stays valid after the call and must not be deleted.
const FlagOption* flagOption(const QString& control) {
    for (const FlagOption& o : flagOptions())
        if (control == QLatin1String(o.control)) return &o;
    return nullptr;
}

const std::vector<RadioOption>& radioOptions() {
    static const std::vector<RadioOption> options = {
        {"RadioButton1", "RadioCodigo", "Touch.tvk", kRestart, kRestartShort},
        {"RadioButton3", "RadioButton2", "Sequencial.tvk", kRestartShort, kRestartShort},
        {"RadioButton5", "RadioButton4", "AdicValor.tvk", kRestartShort, kRestartShort},
        {"RadioButton7", "RadioButton6", "Expandido.tvk", "", ""},
    };
    return options;
}

const std::vector<RequiredValue>& requiredValues() {
    static const std::vector<RequiredValue> values = {
        {"Cli.txt", "CONSUMIDOR"}, {"Print1.txt", "LPT1"},    {"Localcomanda2.txt", ""},
        {"Localcomanda3.txt", ""}, {"Localcomanda4.txt", ""}, {"Localcomanda6.txt", ""},
    };
    return values;
}

// Decoded as UTF-8 because the text has accented letters.
QString restartMessage() { return QString::fromUtf8(kRestart); }

}  // namespace zv::station
