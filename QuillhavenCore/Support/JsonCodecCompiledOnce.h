#pragma once

#include "Support/JsonCodec.h"

namespace qh {

// The definitions behind JsonCodecCompiledOnce (declared in JsonCodec.h). Include this
// only in a record's codec source, next to its one explicit instantiation.

template<class T>
QJsonValue JsonCodecCompiledOnce<T>::write(const T& value, const JsonContext& context)
{
    return detail::RecordCodec<T>::write(value, context);
}

template<class T>
T JsonCodecCompiledOnce<T>::read(const QJsonValue& value, const JsonContext& context)
{
    return detail::RecordCodec<T>::read(value, context);
}

} // namespace qh
