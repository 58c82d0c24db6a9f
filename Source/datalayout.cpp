/*
 * Fills one value per field, in list order, stopping at the first read that is not eRead; values
 * before it stay filled.
 */
#include "datalayout.h"

TokenReader::eToken readFields(TokenReader& reader, FieldList fields, FieldValues& out) {
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldValues::Value& value = out.mValues[i];
        const TokenReader::eToken read =
            readsNumber(fields[i].kind) ? reader.integer(value.number) : reader.word(value.word);
        if (read != TokenReader::eRead) {
            return read;
        }
        value.start = reader.tokenStart();
    }
    return TokenReader::eRead;
}
