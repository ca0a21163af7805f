// One application of the web application lists: a plain record the sources
// make on the heap and hand to their caller, who owns it from then on.
#pragma once

#include <cstdint>
#include <string>

struct WebAppItem {
  std::wstring f_name, f_category_name, f_name_slug, f_imgsrc, f_summary, f_identifier, f_version,
      f_add_time, f_infoupt_time, f_author, f_vername;
  std::wstring detailUrl;  // built by the source
  std::wstring f_downurl;  // read, then replaced by the built download address
  int32_t f_id = 0, f_parent_cateid = 0, f_cateid = 0, f_intro = 0, f_License = 0,
          f_check_state = 0, f_hidden = 0, f_platform = 0, f_downnum = 0, f_downnum_week = 0,
          f_downnum_month = 0, f_diggnum = 0, f_diggnum_week = 0, f_burynum = 0,
          f_burynum_week = 0, f_ratingscore = 0, f_ratingnum = 0, f_viewnum = 0, f_sellnum = 0,
          f_uid = 0, f_marktype = 0;
  int64_t f_size = 0;
  double Price = 0.0, SmsPrice = 0.0, ScorePrice = 0.0, f_minfw = 0.0, f_maxfw = 0.0;
  bool f_isgrant = false, f_ischinese = false, f_forsearchshow = false, f_supportpad = false;
  bool kind = true;  // the source's itemKind (search and recommendation readers)
  std::wstring sizeText;
};
