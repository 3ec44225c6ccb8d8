<GameFile>
  <PropertyGroup Version="2.3.3.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="20" Speed="1.0000">
        <Timeline ActionTag="7" Property="Alpha">
          <IntFrame FrameIndex="0" Value="9" />
        </Timeline>
      </Animation>
      <ObjectData Name="nestedRoot" ctype="GameNodeObjectData">
        <Children>
          <AbstractNodeData Name="leaf" Tag="3" ctype="SingleNodeObjectData" />
        </Children>
      </ObjectData>
    </Content>
  </Content>
  <Content>
    <ObjectData Name="neverReached" ctype="GameNodeObjectData">
      <Children />
    </ObjectData>
  </Content>
</GameFile>
