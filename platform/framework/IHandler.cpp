/*
 * Implements the handlers' availability and asynchronous flags; the latter is atomic, so threads
 * may switch it during use.
 */
#include "framework/IHandler.h"

IAvailable::~IAvailable() = default;

bool IAvailable::Available() { return m_bAvailable; }

IHandler::~IHandler() = default;

bool IHandler::IsAsync() { return async_.load(); }

void IHandler::SetAsync(bool async) { async_.store(async); }
