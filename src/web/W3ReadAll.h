// Reading one whole answer body from a W3Client, with a cap on its size.
//
// Every direct user of W3Client reads the same way: after a successful
// Request, call Response into a 1024-byte buffer and append while a piece
// holds a byte. This helper is that loop, with the one addition every user
// needs: a body longer than the cap is not taken, and the caller learns so
// instead of receiving a cut body that may still look whole.
//
// Use:
//   W3Client client;
//   ... Connect, set allowRedirect or rawPostData, Request(path, kind) ...
//   W3CappedRead read = W3ReadAllWithCap(client, W3AnswerCapSetting());
//   client.Close();
//   if (read.overCap || read.cutShort) -> fail the request
//
// Runs on the caller's thread; the client is used by that thread only.
#pragma once

#include <cstddef>
#include <string>

class W3Client;

struct W3CappedRead {
  // The body as read. When overCap, the bytes up to the piece that would
  // have passed the cap: not an answer, kept only for the log.
  std::string bytes;
  // The body was longer than the cap; reading stopped there.
  bool overCap = false;
  // A read failed before the body's end (cut short, reset, stalled): the
  // bytes are not the whole answer.
  bool cutShort = false;
};

// Reads the body of the request `client` has sent until Response gives 0 (end
// of the body, or a failed read, which sets cutShort). A body
// of exactly `cap` bytes is taken whole; one byte more stops the read with
// overCap set. Never throws.
W3CappedRead W3ReadAllWithCap(W3Client& client, size_t cap);

// The cap the module applies to answers: the setting
// "Net.MaxBinaryAnswerBytes", 8 MiB by default or when it is not positive.
size_t W3AnswerCapSetting();
