#pragma once
// Encoding field values into a record buffer: the reverse of TableReader::value.
// Blob values go through a callback that stores them in the .MB when they do not
// fit the field's leader.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "engine/Codec.h"
#include "engine/Header.h"
#include "engine/Value.h"

namespace dorven::engine {

using BlobStoreFunction = std::function<codec::BlobDescriptor(std::string_view storedValue)>;

// Writes `value` into field `field` of `record`. Throws ValueError naming the field
// when the value has the wrong alternative for the kind or cannot be stored.
void encodeField(const TableHeader& header, int field, const Value& value, std::uint8_t* record,
                 const BlobStoreFunction& storeBlob);

}  // namespace dorven::engine
