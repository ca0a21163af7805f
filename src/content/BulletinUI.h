// Whether the vote configuration enables notices for the announcements.
#pragma once

class BulletinUI {
 public:
  // Fetches the XML vote configuration for the full client version; true
  // when its first element has "NoticeEnabled" exactly "1". No element (an
  // empty or element-less answer) or a text that does not parse: false, the
  // latter logged.
  static bool IsShowQuestion();
};
