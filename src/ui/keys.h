#pragma once

#include <QKeyEvent>

// Enter, from the main keys (Return) or the number pad (Enter): both confirm.
inline bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
