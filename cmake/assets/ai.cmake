# The on-device AI files of the embedded tree (ai/): TensorFlow.js and its WASM backend,
# face-api bound to the global TensorFlow.js, and the models converted for the engine's
# loaders. All are made from the pinned npm packages by tools/ai/prepare-ai-assets.mjs.
find_program(NODE_EXECUTABLE node REQUIRED)
set(MIREVO_AI_OUT ${CMAKE_BINARY_DIR}/generated/ai)
set(MIREVO_AI_FILES
  tf.min.js
  tf-backend-wasm.js
  tfjs-backend-wasm.wasm
  tfjs-backend-wasm-simd.wasm
  face-api.js
  THIRD-PARTY.txt
  models/nsfw/model.json
  models/nsfw/group1-shard1of1
  models/face/ssd_mobilenetv1_model-weights_manifest.json
  models/face/ssd_mobilenetv1_model.bin
  models/face/age_gender_model-weights_manifest.json
  models/face/age_gender_model.bin
  models/face/tiny_face_detector_model-weights_manifest.json
  models/face/tiny_face_detector_model.bin
  models/person/model.json
  models/person/group1-shard1of1)
set(MIREVO_AI_OUTPUTS "")
foreach(f IN LISTS MIREVO_AI_FILES)
  list(APPEND MIREVO_AI_OUTPUTS ${MIREVO_AI_OUT}/${f})
endforeach()
set(MIREVO_AI_NM ${CMAKE_SOURCE_DIR}/node_modules)
add_custom_command(
  OUTPUT ${MIREVO_AI_OUTPUTS}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/ai/prepare-ai-assets.mjs ${MIREVO_AI_NM} ${MIREVO_AI_OUT}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/ai/prepare-ai-assets.mjs
          ${CMAKE_SOURCE_DIR}/tools/ai/face-api-shim.mjs
          ${CMAKE_SOURCE_DIR}/package-lock.json
  COMMENT "Preparing the on-device AI libraries and models"
  VERBATIM)
foreach(f IN LISTS MIREVO_AI_FILES)
  mirevo_generated_asset(ai/${f} ${MIREVO_AI_OUT}/${f})
endforeach()
