#include "ops/DescriptionApply.h"

#include "ops/CCardSession.h"
#include "ops/WriteRates.h"

bool PrepareDescription(CCardSession& session, const DescriptionServices& services, const std::string& path,
                        PreparedDescription& prepared) {
  if (!session.IsCardReady() || session.m_Busy || !services.reader) return false;
  prepared = PreparedDescription();
  prepared.path = path;
  DescriptionError error;
  if (!LoadDescription(*services.reader, path, prepared.description, error)) {
    ShowDescriptionError(path, error);
    return false;
  }
  if (!ResolveSources(session, services, path, prepared.description, prepared.sources)) return false;
  if (!MakeDescriptionPlan(session, path, prepared.description, prepared.sources, prepared.plan)) return false;
  prepared.rate = LoadWriteRate(services.cacheFolder, session.m_Disk.m_SectorCount);
  return true;
}
