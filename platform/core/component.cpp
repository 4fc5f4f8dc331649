/*
 * Keeps each registration in two lists, one on the watched component and one on the watcher, so
 * either can be destroyed first without leaving a dangling pointer in the other.
 */
#include "platform/core/component.h"

#include <algorithm>

namespace zv {
namespace {

void retirar(std::vector<TZvComponent*>& lista, TZvComponent* c) {
    lista.erase(std::remove(lista.begin(), lista.end(), c), lista.end());
}

void incluir(std::vector<TZvComponent*>& lista, TZvComponent* c) {
    if (std::find(lista.begin(), lista.end(), c) == lista.end()) lista.push_back(c);
}

}  // namespace

TZvComponent::~TZvComponent() {
    // Those this one watched forget it; those watching it are told.
    for (TZvComponent* observado : FObservados) retirar(observado->FNotificar, this);
    // Works on a copy with the member already emptied, because a Notification handler may call
    // RemoveFreeNotification on this object while the loop runs.
    const std::vector<TZvComponent*> avisar = FNotificar;
    FNotificar.clear();
    for (TZvComponent* c : avisar) {
        // Unlinks before the call, so the watcher no longer refers to this object.
        retirar(c->FObservados, this);
        c->Notification(this, TOperation::opRemove);
    }
}

void TZvComponent::FreeNotification(TZvComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    incluir(FNotificar, AComponent);
    incluir(AComponent->FObservados, this);
}

void TZvComponent::RemoveFreeNotification(TZvComponent* AComponent) {
    if (!AComponent) return;
    retirar(FNotificar, AComponent);
    retirar(AComponent->FObservados, this);
}

}  // namespace zv
