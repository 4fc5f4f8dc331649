// The user's own mail program: a new message opened in it, ready to send,
// through the desktop's "xdg-email" (found on the PATH). The address,
// subject, text and attachments are handed over as separate arguments, with
// no shell in between.
//
//   QMap<QString, QString> m{{"to", "cliente@exemplo.com.br"}, {"subject", "NFC-e"},
//                            {"body", "Segue a nota."}, {"attachment0", "/caminho/nota.xml"}};
//   if (zv::EnviarEmailPeloProgramaPadrao(m) != 0) ...;   // the box was shown
#pragma once

#include <QMap>
#include <QString>

namespace zv {

// Keys: "to" (one address), "subject", "body", "attachment0",
// "attachment1" ... (as long as they follow on). Waits until the mail
// program has taken the message (at most 30 s) and returns its exit code,
// 0 when the message was opened. When the program cannot be started, ends
// with another code (no mail program set up), or an address or attachment
// would read as one of its options, the box "Error while trying to send
// email" is shown and a non-zero code returned.
int EnviarEmailPeloProgramaPadrao(const QMap<QString, QString>& parametros);

}  // namespace zv
