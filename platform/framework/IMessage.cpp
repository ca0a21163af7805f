/*
 * Supplies the message interface's destructor and its placeholder text.
 */
#include "framework/IMessage.h"

IMessage::~IMessage() = default;

std::wstring IMessage::ToString() { return L"Please override ToString() to record message data"; }
