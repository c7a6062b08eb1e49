/*
 * Holds the one order database connection of the process and translates Boolean columns between
 * the words True and False and the stored letters T and F; other column types go on to the Oracle
 * base class.
 */
#include "hearing/orders/HollinConnectionUnit.h"

WB_REGISTER_CLASS(THNItem);

namespace {

std::unique_ptr<TDBConnection>& ConnectionHolder() {
  static std::unique_ptr<TDBConnection> connection;
  return connection;
}

}  // namespace

TDBConnection* OrderDBConnection() { return ConnectionHolder().get(); }

void SetOrderDBConnection(std::unique_ptr<TDBConnection> connection) {
  // FreeConnection gets the holder while it still owns the old connection; the move then replaces
  // it.
  FreeConnection(ConnectionHolder());
  ConnectionHolder() = std::move(connection);
}

TVariant THNItem::ValueToParam(const TVariant& value, const std::string& typeName) const {
  // Exactly "True" binds T; other text, such as "true" or an empty one, binds F.
  if (typeName == "THNDBBoolean") return TVariant(std::string(value.AsString() == "True" ? "T" : "F"));
  return TniDBItem_Oracle::ValueToParam(value, typeName);
}

TVariant THNItem::FieldToValue(const TVariant& fieldValue, const std::string& typeName) const {
  // The type test comes first, so a field that holds no text, such as a null, reads False.
  if (typeName == "THNDBBoolean")
    return TVariant(fieldValue.VarType() == TVarType::varString && fieldValue.AsString() == "T");
  return TniDBItem_Oracle::FieldToValue(fieldValue, typeName);
}
