// A small catalogue of resource kinds for the emulator's tests.
//
// product net:
//   Vpc:        Create, Describe…s, Describe…Attribute, Delete, Modify…, and
//               RebootVpc, which fits no role; items {vpcID, name, status}
//   VpcPeering: its list's items name "peeringID", not "vpcPeeringID": no kind,
//               and ModifyVpcPeeringAttribute is not taken for Vpc
//   Subnet:     its list example is prose: no kind
//   Gateway:    Create, List…s, Describe<X> (one item), Update…; items
//               {gatewayID, name}: no status
// product store:
//   Bucket:     no list action: no kind
#pragma once

#include "pkg/catalogue/fs.h"

namespace qelvo::sandbox::testing {

catalogue::FS KindsCatalogue();

}  // namespace qelvo::sandbox::testing
