// The site's pages on a SiteHost: the frame set and the search form, the pages that the
// forms and the servers' links call (each calling one server method for one request), the
// content pages, the style sheet, and the health page.
#pragma once

#include <string>

#include "site/data_set_info.h"
#include "site/site_host.h"

namespace site {

struct SiteContext {
  std::u16string dataRoot;  // the data set's root as the servers take it, ending in "\"
  DataSetInfo dataSet;
};

inline constexpr const char16_t* kSearchProgId = u"Mirvale.Search";
inline constexpr const char16_t* kTableProgId = u"Pellicor.Table";

// Adds every page; `context` must outlive the host.
void AddSitePages(SiteHost& host, const SiteContext& context);

// The parts (site/*_pages.cpp).
void AddFramePages(SiteHost& host, const SiteContext& context);
void AddResultPages(SiteHost& host, const SiteContext& context);
void AddContentPages(SiteHost& host, const SiteContext& context);
void AddHealthPage(SiteHost& host, const SiteContext& context);

}  // namespace site
