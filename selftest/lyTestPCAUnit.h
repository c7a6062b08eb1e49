#pragma once
// The test unit of the principal component analysis of models: the centre,
// the variances and the axes of three test models.

#include <cstdint>
#include <string>

class TUnitTest;

void RunTestPCA(TUnitTest& collector);
int32_t TestPCACases(bool verbose);
void TestPCAName(bool verbose, std::string& name);
