#include "store/category.h"

#include "console/text/case_fold.h"

namespace tracker {

std::string category_in_capitals(std::string_view category) {
    return console::in_capitals(category);
}

}  // namespace tracker
