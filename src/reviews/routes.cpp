#include "reviews/routes.hpp"

#include "reviews/review_page.hpp"

namespace reviews {

// The name given here is the key under which review_page is registered.
void add_page_providers(rendering::Providers& providers) {
    providers.add("backend_setting/main_product_review", review_page);
}

}  // namespace reviews
