// The demo's ERP catalogue and the web site's settings for it: brands, families, new and
// used fuel and electric models, serial-numbered stock, product types, visibility and
// pictures, plus the brand logos.
#pragma once

#include "data_set.hpp"

namespace demo {

// Adds the catalogue `scale` times over (families, models and stock; brands once). The
// copies after the first get their own codes and reuse the first copy's pictures.
// `this_year` is the model year of the newest models.
void add_catalogue(DataSet& data, int scale, int this_year);

// Adds the brand logo of every brand that the site has a logo file name for.
void add_brand_logos(DataSet& data);

}  // namespace demo
