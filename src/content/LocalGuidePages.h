// The six guide pages that ship with the client as local HTML files, under
// the host executable's folder + "Resource\WebHtmlCache\". Paths only: the
// module never reads the pages.
#pragma once

#include <string>

// Fills the six paths once (thread-safe; later calls do nothing).
void InitLocalGuidePagePaths();

// The path of a page type (0 to 5) after InitLocalGuidePagePaths; false for
// any other type, with `path` untouched.
bool LocalGuidePagePath(int pageType, std::string& path);
