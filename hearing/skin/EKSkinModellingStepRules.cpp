// The small computations the process steps share: the shell style, the
// template placement of the components for either ear, the step
// transparencies, the change checks of the intersection cut and the fillet
// alignment, and the electronics placement the transformations follow.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/ProgramFolderFiles.h"
#include "foundation/util/StringUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Turns the order, file names and feature state into the small decisions the process steps act on.
// For placement, the order ear's size gives a style name, the name finds a template item, and the
// item's matrix is taken out of the template's frame, mirrored for a right ear, and stored in the
// component. UpdatePlacementMatrix works the other way: it reads the electronics' current matrix
// and hands it to the transformations, the intersection cut and the closing plane. The ear side is
// read from FPlaneCutAndOffset, so it has to be set before a component is placed.
std::string TopFileName(TObject* data) {
  if (auto* feature = dynamic_cast<TSFileFeature*>(data)) return feature->GetFileName();
  if (auto* form = dynamic_cast<IFileSourceForm*>(data)) return form->GetSourceFileName();
  return std::string();
}

// Control characters count as blank too, and an empty string is blank. The cast keeps bytes above
// 127 from comparing as negative, and so as blank, where char is signed.
bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Gives null for a null feature, for one that is not a TOFeature, and when the output is not a
// TSysModel. It does not search the feature tree for a neighbouring model.
TSysModel* OutputModelOf(TObject* feature) {
  auto* op = dynamic_cast<TOFeature*>(feature);
  return op ? dynamic_cast<TSysModel*>(op->GetOutputModel()) : nullptr;
}

TSysModel* InputModelOf(TObject* feature) {
  auto* op = dynamic_cast<TOFeature*>(feature);
  return op ? op->GetInputModel() : nullptr;
}

void SetLevel(TSysModel* model, int32_t level) {
  // Clamped before narrowing: 300 becomes 255, where a plain cast to eight bits would wrap to 44.
  if (model) model->TransparencyLevel = static_cast<uint8_t>(std::clamp(level, 0, 255));
}

TdovComponent* FirstOfType(TOPlaceComponentsFeature* feature, TComponentType type) {
  if (!feature) return nullptr;
  THearingInstrumentComponentList& list = feature->Components();
  const int32_t index = list.IndexOfType(type, 0);
  return index >= 0 ? list.GetComponent(index) : nullptr;
}

// The half turns are given directly as sine 0 and cosine -1, so no rounded value of pi enters the
// matrices.
const TMatrix4x4f kHalfTurnX = RotationMatrixX4x4f(0.0f, -1.0f);
const TMatrix4x4f kHalfTurnY = RotationMatrixY4x4f(0.0f, -1.0f);

}  // namespace

// The name is matched without regard to case and anywhere in the path, with FULL tested before
// HALF. "ear_full.stl" gives 2, "Half.STL" gives 1, an empty or blank name gives 3, and another
// name such as "ear.stl" gives 0.
uint8_t TekSkinModelling::ShellStyleOfFileName(std::string_view fileName) {
  const std::string upper = UpperCaseAscii(fileName);
  if (upper.find("FULL.STL") != std::string::npos) return 2;
  if (upper.find("HALF.STL") != std::string::npos) return 1;
  return IsBlank(fileName) ? 3 : 0;
}

uint8_t TekSkinModelling::GetShellStyle() const { return ShellStyleOfFileName(TopFileName(FFileTop)); }

// The returned text is the key PlaceComponentAtTemplate looks up in the template placement, so it
// must match the item names there. A null size falls back to the same name as a placement that is
// neither medium nor high.
std::string TekSkinModelling::TemplateShellStyleNameOf(const THearingInstrumentSize* size) {
  if (!size) return "Canal";
  if (size->InitialPlacement == ipMedium) return "Half Concha";
  if (size->InitialPlacement == ipHigh) return "Full Concha";
  return "Canal";
}

std::string TekSkinModelling::TemplateShellStyleName() const {
  // The size chosen in the material selection is the one the order ear names.
  const THNItem_Ear* ear = GetOrderEar();
  const THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  const THearingInstrumentSize* size = nullptr;
  // If the ear, the materials, the size list or the size ID is missing, size stays null and the
  // name becomes "Canal".
  if (ear && materials && materials->GetSizes() && !ear->HAidSizeID.empty())
    size = materials->GetSizes()->Find(ear->HAidSizeID);
  return TemplateShellStyleNameOf(size);
}

bool TekSkinModelling::IsRightEarSkin() const {
  // Without a plane cut feature the skin counts as a left ear, so no mirroring takes place.
  return FPlaneCutAndOffset && FPlaneCutAndOffset->HearingAidSide == haSide_Right;
}

// The rightmost factor acts first: the item's own placement, then the mirror for a right ear, then
// the inverse template transform. With a template shifted by 5 along X and an item at X = 8, a
// left ear gives 8 - 5 = 3. A right ear gives -8 - 5 = -13 before the matrix is orthonormalized.
TMatrix4x4f TekSkinModelling::TemplateComponentMatrixFor(bool rightEar, const TMatrix4x4f& templateTransform,
                                                         const TMatrix4x4f& itemMatrix, int32_t mode) {
  TMatrix4x4f inverse = templateTransform;
  // A template transform that cannot be inverted is replaced by the identity, so the item keeps
  // its template position.
  if (!MatrixInvert4x4f(inverse)) inverse = IdentityMatrix4x4f;
  if (!rightEar) return MatrixMultiply4x4f(inverse, itemMatrix);
  TMatrix4x4f mirror = IdentityMatrix4x4f;
  // Negating X reflects the placement across the YZ plane, which turns the one stored template
  // into its counterpart for the other ear.
  mirror[0].X = -1.0f;
  TMatrix4x4f m = MatrixMultiply4x4f(MatrixMultiply4x4f(inverse, mirror), itemMatrix);
  // The mirror leaves a left-handed frame; components need a rotation.
  OrthonormalizeMatrix(m, mode);
  return m;
}

void TekSkinModelling::TemplateComponentMatrix(const TMatrix4x4f& templateTransform, const TMatrix4x4f& itemMatrix,
                                               TMatrix4x4f& result, int32_t mode) const {
  result = TemplateComponentMatrixFor(IsRightEarSkin(), templateTransform, itemMatrix, mode);
}

// Returns false and leaves the component untouched if it is not a floating one, if the template or
// plane cut is missing, if the style has no item, or if its class has no template position. On
// success both the current and the original position are overwritten.
bool TekSkinModelling::PlaceComponentAtTemplate(TdovComponent* component) {
  auto* floating = dynamic_cast<TdovFloatingComponent*>(component);
  if (!floating || !FTemplatePlacement || !FPlaneCutAndOffset) return false;
  const TvoTemplatePlacementItem* item = FTemplatePlacement->FindItem(TemplateShellStyleName());
  if (!item) return false;
  const TMatrix4x4f t = FPlaneCutAndOffset->GetTemplateTransform();
  TMatrix4x4f m;
  // The first matching class decides which template matrix is used. Electronics and transducer are
  // orthonormalized with mode 2, the free-floating extras with mode 1.
  if (dynamic_cast<THearingInstrumentMainElectronicsComponent*>(component)) {
    TemplateComponentMatrix(t, item->Electronics, m, 2);
    // Multiplied on the right, so the turn acts in the electronics' own frame before the template
    // placement moves them.
    if (ElectronicsNeedsTurn()) m = MatrixMultiply4x4f(m, kHalfTurnY);
  } else if (dynamic_cast<THearingInstrumentTransducerComponent*>(component)) {
    TemplateComponentMatrix(t, item->Transducer, m, 2);
  } else if (dynamic_cast<TdovFreeFloatingComponent*>(component)) {
    TemplateComponentMatrix(t, item->Extra, m, 1);
    // Only extra electronics in a right ear get this turn. Without a visual model there is no box
    // centre to turn about, and the mirrored matrix is used as it is.
    if (IsRightEarSkin() && dynamic_cast<THearingInstrumentExtraElectronicsComponent*>(component)) {
      // Half a turn about the local Z axis through the model's box centre.
      if (TSysModel* model = component->GetVisualSysModel()) {
        float x0, x1, y0, y1, z0, z1;
        model->GetBounds(x0, x1, y0, y1, z0, z1);
        const TVector3f centre{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        // The half turns about X and Y together negate X and Y and keep Z. Moving the centre to
        // the origin first and back afterwards keeps it fixed: with a centre at (2, 3), the point
        // (5, 3) goes to (-1, 3).
        TMatrix4x4f turn = MatrixMultiply4x4f(TranslationMatrix4x4f(centre.X, centre.Y, centre.Z),
                                              MatrixMultiply4x4f(kHalfTurnX, kHalfTurnY));
        turn = MatrixMultiply4x4f(turn, TranslationMatrix4x4f(-centre.X, -centre.Y, -centre.Z));
        m = MatrixMultiply4x4f(m, turn);
      }
    }
  } else {
    return false;
  }
  component->SetMatrix(m);
  // The original position has to follow the new matrix, or it would still hold the placement from
  // before.
  floating->OriginalPosition = m;
  return true;
}

// Both words of one pair must occur in the file name, with matching case and in either order.
// Pairs with an empty word are skipped, because searching for an empty string succeeds in any
// name.
bool TekSkinModelling::ElectronicsFileNeedsTurn(std::string_view visualModelFile,
                                                const std::vector<TElectronicsTurnCode>& codes) {
  for (const TElectronicsTurnCode& code : codes)
    if (!code.Firm.empty() && !code.Code.empty() && visualModelFile.find(code.Firm) != std::string_view::npos &&
        visualModelFile.find(code.Code) != std::string_view::npos)
      return true;
  return false;
}

std::vector<TekSkinModelling::TElectronicsTurnCode> TekSkinModelling::ParseElectronicsTurnCodes(std::string_view text) {
  // One pair a line: firm word, a tab or spaces, model code; "#" starts a comment.
  std::vector<TElectronicsTurnCode> codes;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // The comment is cut off before the words are read, so a pair may be followed by a remark on
    // the same line.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    TElectronicsTurnCode code;
    // Lines with fewer than two words are dropped and words after the second are ignored. Carriage
    // returns left by the binary read count as white space here and do not end up in the code.
    if (words >> code.Firm >> code.Code) codes.push_back(std::move(code));
  }
  return codes;
}

// The text is in the format ParseElectronicsTurnCodes reads: the first line is a comment and the
// rest give five pairs. ElectronicsNeedsTurn reads a file and does not consult this text.
std::string_view TekSkinModelling::ShippedElectronicsTurnCodes() {
  return "# Electronics whose model files are drawn facing the other way: firm word, model code.\n"
         "Halvard HV-312\n"
         "Halvard HV-10A\n"
         "Halvard HV-13P\n"
         "Halvard HV-675\n"
         "Welby WB-C4\n";
}

std::vector<TekSkinModelling::TElectronicsTurnCode> TekSkinModelling::ReadElectronicsTurnCodes(
    const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  // A file that cannot be opened gives an empty list, which means that no electronics are turned.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseElectronicsTurnCodes(text.str());
}

// The answer depends on the first ctCUSTOM1 component in the placement feature, not on the
// component being placed. The code file is read again on each call, so an edited list takes effect
// at the next placement.
bool TekSkinModelling::ElectronicsNeedsTurn() const {
  TdovComponent* electronics = FirstOfType(dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents), ctCUSTOM1);
  if (!electronics) return false;
  const std::string file = FindProgramFolderFile("ElectronicsTurnCodes.txt");
  return !file.empty() && ElectronicsFileNeedsTurn(electronics->GetVisualModel(), ReadElectronicsTurnCodes(file));
}

// Saves the transparency of the step being left into the customization list, then applies the
// stored one of the step being entered. Saving reads a feature's output model while entering sets
// its input model; the vent and the intersection cut go through their own calls. Steps without a
// case change nothing.
void TekSkinModelling::SwapStepTransparency(uint8_t leftStep, uint8_t enteredStep) {
  TjaOstravaCustomizationStepList* steps = GetCustomizationStepList();
  if (!steps) return;
  TSysModel* model = nullptr;
  switch (leftStep) {
    case 6:
      if ((model = OutputModelOf(FAddRemoveMaterial1)) && steps->GetAddRemoveMaterialStep())
        steps->GetAddRemoveMaterialStep()->Transparent = TransparencySettingOf(model->TransparencyLevel);
      break;
    case 8:
      if ((model = OutputModelOf(FAddRemoveMaterial2)) && steps->GetAddRemoveMaterial2Step())
        steps->GetAddRemoveMaterial2Step()->Transparent = TransparencySettingOf(model->TransparencyLevel);
      break;
    case 9:
      if (auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull))
        if (cut->CutModel() && steps->GetSplineCutStep())
          steps->GetSplineCutStep()->SetTransparency(TransparencySettingOf(cut->CutModel()->TransparencyLevel));
      break;
    case 12:
      if (FVentFeature && steps->GetVentStep())
        steps->GetVentStep()->SetTransparency(TransparencySettingOf(FVentFeature->GetTransparencyLevel()));
      break;
    case 13:
      if ((model = OutputModelOf(FNewTransducerExit)) && steps->GetTransducerExitStep())
        steps->GetTransducerExitStep()->SetTransparency(TransparencySettingOf(model->TransparencyLevel));
      break;
    default:
      break;
  }
  switch (enteredStep) {
    case 6:
      if (steps->GetAddRemoveMaterialStep())
        SetLevel(InputModelOf(FAddRemoveMaterial1),
                 TransparencyLevelOf(steps->GetAddRemoveMaterialStep()->Transparent));
      break;
    case 8:
      if (steps->GetAddRemoveMaterial2Step())
        SetLevel(InputModelOf(FAddRemoveMaterial2),
                 TransparencyLevelOf(steps->GetAddRemoveMaterial2Step()->Transparent));
      break;
    case 9:
      // The cut takes the stored setting as it is, while the other steps convert it with
      // TransparencyLevelOf first.
      if (auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull); cut && steps->GetSplineCutStep())
        cut->SetSkinTransparencyPosition(steps->GetSplineCutStep()->GetTransparency());
      break;
    case 12:
      if (FVentFeature && steps->GetVentStep())
        FVentFeature->SetTransparencyLevel(TransparencyLevelOf(steps->GetVentStep()->GetTransparency()));
      break;
    case 13:
      if (steps->GetTransducerExitStep())
        SetLevel(InputModelOf(FNewTransducerExit),
                 TransparencyLevelOf(steps->GetTransducerExitStep()->GetTransparency()));
      break;
    default:
      break;
  }
}

// A different number of splines or points counts as a move; otherwise one point moved by more than
// 2.5 is enough. Shifts are judged point by point and not added up. A shift of (2, 1.5, 0) is
// exactly 2.5 long and does not count.
bool TekSkinModelling::SplineSelectionsMoved(const std::vector<std::vector<TVector3f>>& before,
                                             const std::vector<std::vector<TVector3f>>& after) {
  if (before.size() != after.size()) return true;
  for (size_t s = 0; s < before.size(); ++s) {
    if (before[s].size() != after[s].size()) return true;
    for (size_t i = 0; i < before[s].size(); ++i) {
      const TVector3f& a = before[s][i];
      const TVector3f& b = after[s][i];
      const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) > 2.5) return true;
    }
  }
  return false;
}

bool TekSkinModelling::FilletAlignmentActs(const TVector3f& n, const TVector3f& v) {
  // The dot product is the cosine of the angle only if both vectors have unit length. Rounding can
  // push it slightly past 1, where acos would return NaN, hence the clamp. Perpendicular vectors
  // give 0, a quarter turn, and so an alpha of 180.
  const double dot = std::clamp(double(n.X) * v.X + double(n.Y) * v.Y + double(n.Z) * v.Z, -1.0, 1.0);
  // Twice the angle in degrees; near-aligned and far-off fillets stay as they are.
  return FilletAlignmentActsForAlpha(std::fabs(std::acos(dot)) * 360.0 / 3.14159265358979323846);
}

void TekSkinModelling::UpdatePlacementMatrix() {
  TdovComponent* electronics = FirstOfType(dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents), ctCUSTOM1);
  // Without electronics the previous FPlacementMatrix stays in force and nothing that follows it
  // is touched.
  if (!electronics) return;
  FPlacementMatrix = electronics->GetMatrix();
  // The casts give the list one common element type. Entries that are null or not a
  // TOTransformationFeature are passed over by the cast in the loop.
  for (TObject* data : {static_cast<TObject*>(FTopTransformation), static_cast<TObject*>(FFaceplateTransformation),
                        static_cast<TObject*>(FViewFaceplateTransformation),
                        static_cast<TObject*>(FMegaFaceplateTransformation), FLockTransformation})
    if (auto* transformation = dynamic_cast<TOTransformationFeature*>(data)) {
      // Rebuilt at once: the cavities and the top that follow the
      // electronics cut by these, and no step rebuilds them later.
      transformation->SetMatrix(FPlacementMatrix);
      transformation->SetState(rsNeedsRebuild);
      // A standard exception in one rebuild is logged inside RebuildFeature, so the remaining
      // transformations still get the new matrix.
      RebuildFeature(transformation, /*busy=*/false);
    }
  if (auto* cut = dynamic_cast<IHearingShellIntersectionCut*>(FSplineCutFull)) cut->SetCutPlacement(FPlacementMatrix);
  if (auto* close = dynamic_cast<IHearingShellClosingPlane*>(FCloseByPlaneCut)) {
    // The plane passes through the placed origin and its direction is the placed Y axis.
    // Subtracting the origin removes the translation: a pure shift by (10, 0, 0) gives the origin
    // (10, 0, 0) and the direction (0, 1, 0).
    const TVector3f origin = PointTransform4x4f({0, 0, 0}, FPlacementMatrix);
    close->SetClosingPlane(origin, VectorSub3f(PointTransform4x4f({0, 1, 0}, FPlacementMatrix), origin));
  }
  if (auto* document = dynamic_cast<TAssyForm*>(GetDocument())) document->Redraw();
}
