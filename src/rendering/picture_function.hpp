// The template functions "picture" and "video_picture": what a page needs to show a
// stored picture well.
//
//   {{$p := picture (print "images/news/" .PN_IMG_1)}}
//   {{$p.Width}} {{$p.Height}}   0 when the file is missing or is no picture (the page's
//                                 box then decides the size, as for any picture)
//   {{range $i, $v := $p.Variants}}{{if $i}}, {{end}}/images/news/{{$v.Name}} {{$v.Width}}w{{end}}
//
//   {{$t := video_picture .PR_YT_ID}}   the same of the site's copy of the video's
//                                       thumbnail, or of the site's own picture while there
//                                       is none, and {{$t.Src}}, the address of the one
//                                       shown; both are in images/, so their variants are
//                                       /images/{{$v.Name}}
#pragma once

#include <filesystem>

#include "templates/function.hpp"

namespace rendering {

// Pictures are looked up below `site`; the functions keep what they learn about them.
void add_picture_functions(tmpl::FuncMap& functions, const std::filesystem::path& site);

}  // namespace rendering
