// Message-loop windows. Each window owns one thread that runs its procedure;
// every message to the window, posted or sent from another thread, is
// handled on that thread, in arrival order.
//
// Covers: PostMessageW, SendMessageW, DestroyWindow, IsWindow. Windows are
// made with CreateMessageWindow (there are no classes, styles or painting);
// SendMessageDelivered is ours too.
//
// Destruction: DestroyWindow closes the queue at once (later posts return 0,
// later sends return 0 without running the procedure), then the window's
// thread delivers every message still queued to the procedure, then WM_DESTROY,
// and ends. So a message that carries ownership (a heap pointer in lParam) is
// never lost: it reached the procedure, or the post failed and the sender
// still owns it. A sender blocked in SendMessageW on a window that goes away
// before its message ran is released with 0. DestroyWindow from another
// thread returns after the thread has ended; from the window's own procedure
// it returns at once and the loop ends when the procedure returns.
//
// Unlike the original, a thread blocked in SendMessageW does not handle
// messages sent to its own window meanwhile, so two windows' procedures must
// not send to each other. An exception leaving a procedure is swallowed and
// the message's result is 0.
#pragma once

#include <functional>

#include "win32/WinTypes.h"

using WindowProcedure = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

constexpr UINT WM_DESTROY = 0x0002;

// Starts the window's thread; returns null when no thread could be started.
HWND CreateMessageWindow(WindowProcedure proc);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);

// Queues the message and returns; 0 for a null, unknown or destroyed window.
BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// From another thread: waits until the procedure has run and returns its
// result. From the window's own thread: calls the procedure directly.
// 0 for a null, unknown or destroyed window.
LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Ours, not the original's: SendMessageW that tells whether the procedure
// ran. TRUE when it did (its result in *result, when given); FALSE for a null,
// unknown or destroyed window, also one destroyed while this call was under
// way, so a sender that hands ownership in lParam knows it still owns it.
BOOL SendMessageDelivered(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
