#pragma once

struct TKsefOptions;
class QLabel;
class QObject;
class QPushButton;

// "Sprawdź połączenie" of the e-invoice settings: authenticates with `options` in a thread of its
// own, the button off and the label saying "Łączenie..." meanwhile; the answer (or the Polish
// reason of a failure) goes into the label. `owner` waits for the thread when it goes.
void StartKsefConnectionCheck(QObject* owner, const TKsefOptions& options, QPushButton* button, QLabel* result);
