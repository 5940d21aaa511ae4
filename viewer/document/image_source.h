#pragma once

#include <string>
#include <string_view>

#include "viewer/document/document_builder.h"

namespace document {

// The C++ source that places the image and the banner in the program: it
// defines document::shipped_image() and document::shipped_banner().
std::string image_source(const BuiltDocument& document, const Banner& banner,
                         std::string_view source_name);

}  // namespace document
