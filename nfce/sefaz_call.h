// A SEFAZ operation of the NF-e component (send, consult, status, events)
// runs on a worker thread while the station's screens keep painting: the
// progress pop-up shows each status the component goes through, no input
// reaches the screens until the operation ends, and the wait is bounded by
// the component's time-out. What the operation throws is thrown again on
// the caller's thread.
//
//   chamarSefaz(nfe, [&] { nfe.Enviar("1", false, true); });
//
// The operation must not touch the database or the screens: only the
// component. The component's log lines are kept back during the call and
// shown afterwards when the settings ask to see them (WebServices.Visualizar).
#pragma once

#include <functional>

namespace zv {

class TZvNFe;

void chamarSefaz(TZvNFe& nfe, const std::function<void()>& operacao);

}  // namespace zv
