/*
 * Watches a field's events and sets the application's cursor flash time to 0 once the timer runs
 * out. Input or focus goes through wake, which restores the saved time and starts the wait again.
 */
#include "CursorRest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

CursorRest::CursorRest(QWidget* field, std::chrono::milliseconds after)
    : QObject(field), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    rest_.setSingleShot(true);
    rest_.setInterval(after);
    // A flash time of 0 is Qt's "do not blink": the cursor is drawn and left alone.
    connect(&rest_, &QTimer::timeout, this, [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    field->installEventFilter(this);
    // A field that already has focus sends no FocusIn, so the wait starts here.
    if (field->hasFocus()) rest_.start();
}

CursorRest::~CursorRest() {
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

bool CursorRest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::FocusIn:
        wake();
        break;
    case QEvent::FocusOut:
        rest_.stop();
        break;
    default:
        break;
    }
    // The base class returns false, so the field still receives the event.
    return QObject::eventFilter(watched, event);
}

void CursorRest::wake() {
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    // Restarts a running timer from zero: with a 10 s wait, keys at 0 s and 8 s bring the rest at
    // 18 s.
    rest_.start();
}
