// The one %XX escape of URL bytes shared by the WinINet layer and the common
// library's HTTP calls: bytes a request line cannot carry raw (blanks,
// controls, DEL, bytes from 0x80) become %XX in upper-case hex; every other
// byte, "%" included, stays as it is, so an address escaped once is not
// changed by a second pass except where it still holds such bytes.
#pragma once

#include <string>
#include <string_view>

namespace ostrel_platform {

// alsoHash: escape "#" too, for a request path, where it would otherwise
// end the path at a fragment; a whole URL keeps "#" as its fragment mark.
void AppendUrlEscaped(std::string& out, std::string_view text, bool alsoHash);

}  // namespace ostrel_platform
