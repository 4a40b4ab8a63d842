/* The FreeType modules that the browser build's recorder registers: what draws a TrueType face
   with its own hinting, anti-aliased, as the kit's FreeType text does. The drivers of other
   formats, the other renderers and the auto-hinter (used for a face without hinting, or when
   asked for, neither of which the kit's Liberation faces are) stay out of the module. */
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
