// The template function "picture": what a page needs to show a stored picture well.
//
//   {{$p := picture (print "images/news/" .PN_IMG_1)}}
//   {{$p.Width}} {{$p.Height}}   0 when the file is missing or is no picture (the page's
//                                 box then decides the size, as for any picture)
//   {{range $i, $v := $p.Variants}}{{if $i}}, {{end}}/images/news/{{$v.Name}} {{$v.Width}}w{{end}}
#pragma once

#include <filesystem>

#include "templates/function.hpp"

namespace rendering {

// Pictures are looked up below `site`; the function keeps what it learns about them.
tmpl::Function picture_function(const std::filesystem::path& site);

}  // namespace rendering
